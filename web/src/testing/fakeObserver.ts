// IntersectionObserver for jsdom, which has none: tests decide when the sentinel is in reach.
import { vi } from 'vitest';

export class FakeIntersectionObserver {
  static live: FakeIntersectionObserver[] = [];
  static created = 0;
  readonly targets: Element[] = [];
  readonly callback: IntersectionObserverCallback;
  readonly options: IntersectionObserverInit | undefined;

  constructor(callback: IntersectionObserverCallback, options?: IntersectionObserverInit) {
    this.callback = callback;
    this.options = options;
    FakeIntersectionObserver.created += 1;
    FakeIntersectionObserver.live.push(this);
  }

  observe(target: Element): void {
    this.targets.push(target);
  }

  disconnect(): void {
    FakeIntersectionObserver.live = FakeIntersectionObserver.live.filter((other) => other !== this);
  }

  unobserve(): void {}

  takeRecords(): IntersectionObserverEntry[] {
    return [];
  }
}

export function installFakeObserver(): typeof FakeIntersectionObserver {
  FakeIntersectionObserver.live = [];
  FakeIntersectionObserver.created = 0;
  vi.stubGlobal('IntersectionObserver', FakeIntersectionObserver);
  return FakeIntersectionObserver;
}

/** Reports the watched element as in reach (or not) to every connected observer. */
export function intersect(isIntersecting = true): void {
  for (const observer of [...FakeIntersectionObserver.live]) {
    const entries = observer.targets.map(
      (target) => ({ isIntersecting, target }) as unknown as IntersectionObserverEntry,
    );
    observer.callback(entries, observer as unknown as IntersectionObserver);
  }
}
