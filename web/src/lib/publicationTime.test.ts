import { describe, expect, it } from 'vitest';
import { instantOf, localInput } from './publicationTime';

describe('the publication time field', () => {
  it('shows an instant in the local zone and reads the same instant back', () => {
    const instant = '2031-01-01T09:30:00.000Z';
    expect(instantOf(localInput(instant))).toBe(instant);
  });

  it.each([
    ['no time', undefined, ''],
    ['an unreadable time', 'soon', ''],
  ])('shows an empty field for %s', (_name, instant, shown) => {
    expect(localInput(instant)).toBe(shown);
  });

  it('reads an empty field as no time: published when saved', () => {
    expect(instantOf('')).toBeUndefined();
  });
});
