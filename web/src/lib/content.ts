// The shapes the front end holds, and how they are read from API replies. Replies may spell
// members in lower or upper camel case; a member that is missing or null counts as absent.

export type JsonRecord = Record<string, unknown>;

/** An article as the front end holds it; its id is the slug. */
export interface ContentItem {
  id: string;
  title: string;
  summary: string;
  body: string;
  /** The body as the server renders it for readers; absent from the replies of saves. */
  bodyHtml?: string;
  status: string;
  category?: string;
  badges: string[];
  createdAt?: string;
  updatedAt?: string;
  author?: string;
  publishedAt?: string;
  /** The version's entity tag, sent back with a save or delete so that a change meanwhile is caught. */
  etag?: string;
}

/** The editable part of an article, in the member order the save request sends. */
export interface ContentDraft {
  title: string;
  summary: string;
  body: string;
  status: string;
  badges: string[];
  /** When a published article appears (RFC 3339); none: the moment it is first published. */
  publishedAt?: string;
}

export interface CategoryEntry {
  slug: string;
  name: string;
}

export interface BadgeEntry {
  /** Only tells the entries of a suggestion list apart. */
  id: string;
  name: string;
}

/** One page of the list: every member of the reply, with normalised items and the next offset. */
export interface ContentPage {
  [member: string]: unknown;
  items: ContentItem[];
  nextCursor?: string;
}

const defaultPageSize = 20;

export function asRecord(value: unknown): JsonRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as JsonRecord)
    : {};
}

function first(record: JsonRecord, keys: readonly string[]): unknown {
  for (const key of keys) {
    const value = record[key];
    if (value !== undefined && value !== null) return value;
  }
  return undefined;
}

function text(record: JsonRecord, ...keys: string[]): string | undefined {
  const value = first(record, keys);
  return value === undefined ? undefined : String(value);
}

function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

export function toContentItem(reply: unknown): ContentItem {
  const record = asRecord(reply);
  return {
    id: text(record, 'slug', 'Slug', 'id', 'ID') ?? '',
    title: text(record, 'title', 'Title') ?? '',
    summary: text(record, 'summary', 'Summary') ?? '',
    body: text(record, 'body', 'Body') ?? '',
    bodyHtml: text(record, 'bodyHtml'),
    status: text(record, 'status', 'Status') ?? '',
    category: text(record, 'category', 'Category'),
    badges: list(first(record, ['badges', 'Badges'])).map(String),
    createdAt: text(record, 'createdAt'),
    updatedAt: text(record, 'updatedAt'),
    author: text(record, 'author', 'Author'),
    publishedAt: text(record, 'publishedAt', 'PublishedAt'),
  };
}

export function toCategoryEntry(reply: unknown): CategoryEntry {
  const record = asRecord(reply);
  return { slug: text(record, 'slug', 'Slug') ?? '', name: text(record, 'name', 'Name') ?? '' };
}

export function toBadgeEntry(reply: unknown): BadgeEntry {
  const record = asRecord(reply);
  return { id: text(record, 'id', 'name') ?? '', name: text(record, 'name', 'Name') ?? '' };
}

/** The "items" of a list reply, each read by `read`; empty when the reply has none. */
export function itemsOf<T>(reply: unknown, read: (entry: unknown) => T): T[] {
  return list(asRecord(reply).items).map((entry) => read(entry));
}

/**
 * Reads one list reply. A page that came back full means there may be more, so the next offset
 * is this page's offset plus what arrived; a short page is the last one.
 */
export function toContentPage(reply: unknown, cursor?: string): ContentPage {
  if (Array.isArray(reply)) return { items: reply.map((entry) => toContentItem(entry)) };
  const record = asRecord(reply);
  const items = list(first(record, ['items', 'content', 'data'])).map((entry) => toContentItem(entry));
  return { ...record, items, nextCursor: nextCursorOf(record, items.length, cursor) };
}

function nextCursorOf(record: JsonRecord, arrived: number, cursor?: string): string | undefined {
  const offset = Number(first(record, ['offset']) ?? cursor ?? 0);
  const pageSize = Number(first(record, ['limit']) ?? defaultPageSize);
  return arrived >= pageSize ? String(offset + arrived) : undefined;
}

/** One entry of an article's history. */
export interface RevisionEntry {
  revision: number;
  operation: string;
  createdAt: string;
  title: string;
  status: string;
  /** Who made the change; empty when nobody is known. */
  actor: string;
}

/** One page of an article's history, newest first, read as the list's pages are. */
export interface RevisionPage {
  items: RevisionEntry[];
  nextCursor?: string;
}

/** One revision in full: the article as that save left it. */
export interface Revision {
  revision: number;
  createdAt: string;
  content: ContentItem;
}

function toRevisionEntry(reply: unknown): RevisionEntry {
  const record = asRecord(reply);
  return {
    revision: Number(record.revision ?? 0),
    operation: text(record, 'operation') ?? '',
    createdAt: text(record, 'createdAt') ?? '',
    title: text(record, 'title') ?? '',
    status: text(record, 'status') ?? '',
    actor: text(record, 'actor') ?? '',
  };
}

export function toRevisionPage(reply: unknown, cursor?: string): RevisionPage {
  const record = asRecord(reply);
  const items = list(record.items).map(toRevisionEntry);
  return { items, nextCursor: nextCursorOf(record, items.length, cursor) };
}

export function toRevision(reply: unknown): Revision {
  const record = asRecord(reply);
  return {
    revision: Number(record.revision ?? 0),
    createdAt: text(record, 'createdAt') ?? '',
    content: toContentItem(record.content),
  };
}

/**
 * The body of a save: the draft, and the article's publication time while it stays published,
 * so that fixing a typo neither re-dates the article nor moves it to the top of the list.
 */
export function saveBodyOf(draft: ContentDraft, item: ContentItem): ContentDraft {
  const { publishedAt, ...text } = draft;
  if (draft.status !== 'published') return text;
  const time = publishedAt ?? (item.status === 'published' ? item.publishedAt : undefined);
  return time ? { ...text, publishedAt: time } : text;
}

export function draftOf(item: ContentItem): ContentDraft {
  return {
    title: item.title,
    summary: item.summary,
    body: item.body,
    status: item.status,
    badges: [...item.badges],
    ...(item.status === 'published' && item.publishedAt ? { publishedAt: item.publishedAt } : {}),
  };
}
