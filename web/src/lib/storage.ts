// Browser storage: the demo session token lives per tab, the theme choice per browser.
// Both are read on every use so that another tab's or an earlier page's writes count at once.

const demoTokenKey = 'vemra-demo-token';
const themeKey = 'zadu-theme';

export type Theme = 'dark' | 'light';

export function readDemoToken(): string | null {
  return sessionStorage.getItem(demoTokenKey);
}

export function storeDemoToken(token: string): void {
  sessionStorage.setItem(demoTokenKey, token);
}

export function clearDemoToken(): void {
  sessionStorage.removeItem(demoTokenKey);
}

/** Dark unless exactly "light" is stored. */
export function readTheme(): Theme {
  return localStorage.getItem(themeKey) === 'light' ? 'light' : 'dark';
}

export function storeTheme(theme: Theme): void {
  localStorage.setItem(themeKey, theme);
}
