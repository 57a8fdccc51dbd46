// The authentication state every page shares. AuthProvider (features/auth) fills it; any view
// reads it through useAuth.
import { createContext, useContext } from 'react';

export interface AuthState {
  /** True until the first session check of this page load has ended. */
  loading: boolean;
  authenticated: boolean;
  canEdit: boolean;
  username?: string;
  /** An editor may change every article, an author only their own. */
  role?: 'editor' | 'author';
  /** The proxy's sign-in page, when the server names one. */
  loginUrl?: string;
  /** Message of the last failed session check; no view shows it. */
  error?: string;
  canSignIn: boolean;
  refresh(): Promise<void>;
  signIn(): void;
  sudo(username: string, password: string): Promise<void>;
  signOut(): void;
}

/** The server's permission rule, for what the page offers: an editor changes any article. */
export function mayChange(auth: Pick<AuthState, 'canEdit' | 'role' | 'username'>, author: string | undefined): boolean {
  return auth.canEdit && (auth.role === 'editor' || (!!author && auth.username === author));
}

export const AuthContext = createContext<AuthState | null>(null);

export function useAuth(): AuthState {
  const state = useContext(AuthContext);
  if (state === null) throw new Error('useAuth must be used inside AuthProvider');
  return state;
}
