import { describe, expect, it } from 'vitest';
import { diffWords, type DiffPart } from './wordDiff';

const same = (text: string): DiffPart => ({ kind: 'same', text });
const added = (text: string): DiffPart => ({ kind: 'added', text });
const removed = (text: string): DiffPart => ({ kind: 'removed', text });

describe('diffWords', () => {
  it.each<[string, string, string, DiffPart[]]>([
    ['equal texts', 'one two', 'one two', [same('one two')]],
    ['both empty', '', '', []],
    ['all added', '', 'new text', [added('new text')]],
    ['all removed', 'old text', '', [removed('old text')]],
    ['a word changed in the middle', 'the quick fox', 'the slow fox', [same('the '), removed('quick'), added('slow'), same(' fox')]],
    ['a word added at the end', 'one two', 'one two three', [same('one two'), added(' three')]],
    ['a word removed at the start', 'one two three', 'two three', [removed('one '), same('two three')]],
    ['a change of spacing only', 'a b', 'a  b', [same('a'), removed(' '), added('  '), same('b')]],
    ['a word that grew is a new word', 'cat', 'cats', [removed('cat'), added('cats')]],
    [
      'words moved apart keep what they share',
      'red green blue',
      'red yellow green black blue',
      [same('red '), added('yellow '), same('green'), added(' black'), same(' blue')],
    ],
    ['line breaks count as spacing', 'one\ntwo', 'one\n\ntwo', [same('one'), removed('\n'), added('\n\n'), same('two')]],
  ])('%s', (_name, before, after, expected) => {
    expect(diffWords(before, after)).toEqual(expected);
  });

  it('gives each text back from its own parts', () => {
    const before = 'In the beginning was the word, and the word was short.';
    const after = 'In the end the word was long, and nobody  read it.';
    const parts = diffWords(before, after);
    const text = (kinds: string[]) => parts.filter((p) => kinds.includes(p.kind)).map((p) => p.text).join('');
    expect(text(['same', 'removed'])).toBe(before);
    expect(text(['same', 'added'])).toBe(after);
  });

  it('shows two long different texts as one removal and one addition', () => {
    const before = Array.from({ length: 3000 }, (_, i) => `a${i}`).join(' ');
    const after = Array.from({ length: 3000 }, (_, i) => `b${i}`).join(' ');
    expect(diffWords(`start ${before} end`, `start ${after} end`)).toEqual([
      same('start '),
      removed(before),
      added(after),
      same(' end'),
    ]);
  });
});
