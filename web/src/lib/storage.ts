// Browser storage: the demo session token (and the user it signs in) lives per tab, the theme
// choice per browser. Both are read on every use so that another tab's or an earlier page's
// writes count at once.

const demoTokenKey = 'vemra-demo-token';
const demoUserKey = 'vemra-demo-user';
const themeKey = 'zadu-theme';

export type Theme = 'dark' | 'light';

export function readDemoToken(): string | null {
  return sessionStorage.getItem(demoTokenKey);
}

export function storeDemoToken(token: string): void {
  sessionStorage.setItem(demoTokenKey, token);
}

/** The user the stored token signed in, kept for when the server cannot check the token. */
export function readDemoUser(): string | null {
  return sessionStorage.getItem(demoUserKey);
}

export function storeDemoUser(username: string): void {
  sessionStorage.setItem(demoUserKey, username);
}

/** Forgets the token and its user. */
export function clearDemoToken(): void {
  sessionStorage.removeItem(demoTokenKey);
  sessionStorage.removeItem(demoUserKey);
}

/**
 * Exactly "light" stored gives light and anything else stored gives dark; with nothing stored,
 * the system's preference decides. index.html applies the same rule before the first paint.
 */
export function readTheme(): Theme {
  const stored = localStorage.getItem(themeKey);
  if (stored === null) return window.matchMedia?.('(prefers-color-scheme: light)').matches ? 'light' : 'dark';
  return stored === 'light' ? 'light' : 'dark';
}

export function storeTheme(theme: Theme): void {
  localStorage.setItem(themeKey, theme);
}
