// A settled authentication state for views under test, without a session check: an editor by
// default, who sees every status.
import type { ReactNode } from 'react';
import { AuthContext, type AuthState } from '../lib/auth';

const noop = async () => undefined;

export function AsReader({ identity = { role: 'editor' }, children }: { identity?: Partial<AuthState>; children: ReactNode }) {
  const state: AuthState = {
    loading: false,
    authenticated: identity.role !== undefined,
    canEdit: identity.role !== undefined,
    username: 'alice',
    canSignIn: false,
    refresh: noop,
    signIn: () => undefined,
    sudo: noop,
    signOut: () => undefined,
    ...identity,
  };
  return <AuthContext value={state}>{children}</AuthContext>;
}
