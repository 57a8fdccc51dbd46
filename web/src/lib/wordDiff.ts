// Word-level comparison of two texts, for showing what a revision changes. Texts are split into
// words and the white space between them, so that a change of spacing shows too and joining the
// parts gives each text back exactly.

export type DiffKind = 'same' | 'added' | 'removed';

export interface DiffPart {
  kind: DiffKind;
  text: string;
}

/**
 * Beyond this many cells the middle of two long, very different texts is shown as one removal
 * and one addition: a finer comparison would cost the browser more than it shows a reader.
 */
const maxCells = 4_000_000;

function tokens(value: string): string[] {
  return value.match(/\s+|\S+/g) ?? [];
}

function push(parts: DiffPart[], kind: DiffKind, text: string): void {
  const last = parts[parts.length - 1];
  if (last?.kind === kind) last.text += text;
  else parts.push({ kind, text });
}

/** The longest common subsequence of a and b, walked into parts. */
function commonSubsequence(a: string[], b: string[], parts: DiffPart[]): void {
  const width = b.length + 1;
  // lengths[i * width + j]: the longest common subsequence of a[i..] and b[j..].
  const lengths = new Uint32Array((a.length + 1) * width);
  for (let i = a.length - 1; i >= 0; i -= 1) {
    for (let j = b.length - 1; j >= 0; j -= 1) {
      lengths[i * width + j] =
        a[i] === b[j]
          ? lengths[(i + 1) * width + j + 1] + 1
          : Math.max(lengths[(i + 1) * width + j], lengths[i * width + j + 1]);
    }
  }
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    if (a[i] === b[j]) {
      push(parts, 'same', a[i]);
      i += 1;
      j += 1;
    } else if (lengths[(i + 1) * width + j] >= lengths[i * width + j + 1]) {
      push(parts, 'removed', a[i]);
      i += 1;
    } else {
      push(parts, 'added', b[j]);
      j += 1;
    }
  }
  for (; i < a.length; i += 1) push(parts, 'removed', a[i]);
  for (; j < b.length; j += 1) push(parts, 'added', b[j]);
}

/** How `after` differs from `before`: the parts of both in reading order. */
export function diffWords(before: string, after: string): DiffPart[] {
  const a = tokens(before);
  const b = tokens(after);
  // Edits are mostly local: what both share at the start and end needs no comparison.
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start += 1;
  let end = 0;
  while (end < a.length - start && end < b.length - start && a[a.length - 1 - end] === b[b.length - 1 - end]) {
    end += 1;
  }
  const parts: DiffPart[] = [];
  if (start > 0) push(parts, 'same', a.slice(0, start).join(''));
  const middleA = a.slice(start, a.length - end);
  const middleB = b.slice(start, b.length - end);
  if ((middleA.length + 1) * (middleB.length + 1) > maxCells) {
    if (middleA.length > 0) push(parts, 'removed', middleA.join(''));
    if (middleB.length > 0) push(parts, 'added', middleB.join(''));
  } else {
    commonSubsequence(middleA, middleB, parts);
  }
  if (end > 0) push(parts, 'same', a.slice(a.length - end).join(''));
  return parts;
}
