import { describe, expect, it } from 'vitest';
import { statusOptions } from './FilterBar';

describe('the status filter', () => {
  it.each([
    ['an anonymous reader, who can see no unpublished work', 'none', ['', 'published', 'archived'], undefined],
    ['an author, whose drafts are their own', 'own', ['', 'published', 'draft', 'review', 'archived'], 'My drafts'],
    ['an editor, who sees everyone\'s', 'all', ['', 'published', 'draft', 'review', 'archived'], 'Draft'],
  ] as const)('offers %s what can be there', (_who, privateWork, values, draftLabel) => {
    const options = statusOptions(privateWork);
    expect(options.map(([value]) => value)).toEqual(values);
    expect(options.find(([value]) => value === 'draft')?.[1]).toBe(draftLabel);
  });
});
