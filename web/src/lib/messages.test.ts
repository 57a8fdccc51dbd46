import { describe, expect, it } from 'vitest';
import { ApiError } from './errors';
import { describeFailure } from './messages';

const refused = (status: number, body: string, html = false) =>
  new ApiError(body || 'Unable to load content.', { kind: 'refused', status, body, html });

describe('describeFailure', () => {
  it.each([
    ['a missing article', refused(404, '{"error":"content not found"}\n'),
      { message: 'This article does not exist. It may have been renamed or removed.', detail: '{"error":"content not found"}', notFound: true }],
    ['a save of an article that is gone is no missing page', refused(400, '{"error":"content not found"}\n'),
      { message: 'This article does not exist. It may have been renamed or removed.', notFound: false }],
    ['a blank title', refused(400, '{"error":"invalid content"}\n'),
      { message: 'The article was not saved: its title and its body must not be blank.', detail: '{"error":"invalid content"}' }],
    ['someone else\'s article', refused(400, '{"error":"you can only edit your own content"}'),
      { message: 'The article was not saved: you can only edit your own articles.' }],
    ['an unknown server message', refused(400, '{"error":"disk full"}'),
      { message: 'The server refused the request (status 400).', detail: '{"error":"disk full"}' }],
    ['a plain-text refusal', refused(404, '404 page not found\n'),
      { message: 'The server refused the request (status 404).', detail: '404 page not found', notFound: false }],
    ['a proxy\'s error page', refused(502, '<html><body><h1>502 Bad Gateway</h1></body></html>', true),
      { message: 'The server is not answering properly just now (status 502). Please try again in a moment.',
        detail: '<html><body><h1>502 Bad Gateway</h1></body></html>' }],
    ['a fixed client text with the body as detail',
      new ApiError('Your SSO session is required to edit content.', { kind: 'refused', status: 401, body: '{"error":"x"}' }),
      { message: 'Your SSO session is required to edit content.', detail: '{"error":"x"}' }],
    ['an empty refusal keeps the fixed text', refused(500, ''), { message: 'Unable to load content.', detail: undefined }],
    ['a dead server', new ApiError('Failed to fetch', { kind: 'unreachable' }),
      { message: 'The server could not be reached. Check your connection, then try again.', detail: 'Failed to fetch' }],
    ['no answer in time', new ApiError('The request timed out.', { kind: 'timeout' }),
      { message: 'The server took too long to answer. Please try again.' }],
    ['a reply that is not JSON', new ApiError('Unexpected token', { kind: 'unreadable' }),
      { message: 'The server sent a reply that could not be read.', detail: 'Unexpected token' }],
    ['any other error', new Error('boom'), { message: 'boom' }],
    ['a failure without a message', new Error(''), { message: 'Unable to save changes.' }],
  ])('%s', (_name, failure, expected) => {
    expect(describeFailure(failure, 'Unable to save changes.')).toMatchObject(expected);
  });

  it('keeps a long reply to a readable length', () => {
    const page = `<html>${'x'.repeat(5000)}</html>`;
    expect(describeFailure(refused(503, page, true), '').detail).toHaveLength(2000);
  });
});
