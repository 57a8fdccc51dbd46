// The two build settings and the fixed API paths. Both settings are empty in the shipped build:
// requests go to the page's own origin and there is no redirect sign-in.

/** The API base prefix, read at each use so that it can differ per environment. */
export function apiBase(): string {
  return import.meta.env.VITE_API_BASE ?? '';
}

export const endpoints = {
  session: '/api/auth/session',
  content: '/api/content',
  signIn: import.meta.env.VITE_SIGN_IN_URL ?? '',
} as const;

export const demoUsersPath = '/api/auth/users';
export const sudoPath = '/api/auth/sudo';
export const logoutPath = '/api/auth/logout';
export const previewPath = '/api/preview';
export const mediaPath = '/api/media';
