import { afterEach, describe, expect, it } from 'vitest';
import { takePageArticle } from './pageArticle';

function placeData(text: string, etag?: string) {
  const element = document.createElement('script');
  element.type = 'application/json';
  element.id = 'article-data';
  if (etag) element.setAttribute('data-etag', etag);
  element.textContent = text;
  document.body.append(element);
}

describe('takePageArticle', () => {
  afterEach(() => document.getElementById('article-data')?.remove());

  it('gives the page article of its slug once, with its tag', () => {
    placeData('{"slug":"rotate-logs","title":"Rotate","bodyHtml":"\\u003cp\\u003ex\\u003c/p\\u003e"}', '"abc"');
    expect(takePageArticle('other')).toBeUndefined();
    const item = takePageArticle('rotate-logs');
    expect(item).toMatchObject({ id: 'rotate-logs', title: 'Rotate', bodyHtml: '<p>x</p>', etag: '"abc"' });
    expect(takePageArticle('rotate-logs')).toBeUndefined();
  });

  it('drops data it cannot read', () => {
    placeData('{"slug":');
    expect(takePageArticle('rotate-logs')).toBeUndefined();
    expect(document.getElementById('article-data')).toBeNull();
  });
});
