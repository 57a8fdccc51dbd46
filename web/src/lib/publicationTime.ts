// The editor's publication time: a datetime-local field shows an instant in the reader's zone,
// and the server takes it back as an RFC 3339 instant.

const pad = (n: number) => String(n).padStart(2, '0');

/** The field's value ("YYYY-MM-DDTHH:mm", local) for an instant; empty for none or an unreadable one. */
export function localInput(instant: string | undefined): string {
  const time = instant ? new Date(instant) : undefined;
  if (!time || Number.isNaN(time.getTime())) return '';
  return `${time.getFullYear()}-${pad(time.getMonth() + 1)}-${pad(time.getDate())}T${pad(time.getHours())}:${pad(time.getMinutes())}`;
}

/** The instant a field's local value names; none for an empty field (published now on save). */
export function instantOf(value: string): string | undefined {
  const time = value ? new Date(value) : undefined;
  return time && !Number.isNaN(time.getTime()) ? time.toISOString() : undefined;
}
