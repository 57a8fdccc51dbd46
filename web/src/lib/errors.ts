/** The message a view shows for a failure, or the fallback when the failure carries none. */
export function messageOf(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}
