import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { fetchSession, postLogout, postSudo, redirectToSignIn, sessionUnchecked } from '../../lib/api';
import { AuthContext, type AuthState } from '../../lib/auth';
import { endpoints } from '../../lib/config';
import { messageOf } from '../../lib/errors';
import { clearDemoToken, readDemoToken, readDemoUser, storeDemoToken, storeDemoUser } from '../../lib/storage';

interface Identity {
  authenticated: boolean;
  canEdit: boolean;
  username?: string;
  role?: 'editor' | 'author';
  loginUrl?: string;
}

const signedOut: Identity = { authenticated: false, canEdit: false, username: undefined };
const canSignIn = endpoints.signIn !== '';

export function AuthProvider({ children }: { children: ReactNode }) {
  const [loading, setLoading] = useState(true);
  const [identity, setIdentity] = useState<Identity>(signedOut);
  const [error, setError] = useState<string>();

  const refresh = useCallback(async () => {
    setError(undefined);
    try {
      const session = await fetchSession();
      setIdentity(
        session
          ? {
              authenticated: session.authenticated === true,
              canEdit: session.canEdit === true,
              username: typeof session.username === 'string' ? session.username : undefined,
              role: session.role === 'editor' || session.role === 'author' ? session.role : undefined,
              loginUrl: typeof session.loginUrl === 'string' && session.loginUrl !== '' ? session.loginUrl : undefined,
            }
          : signedOut,
      );
    } catch (failure) {
      // A server that cannot reach its store cannot check the demo token: the sign-in it stands
      // for is kept, and is checked again on the next page load.
      const kept = sessionUnchecked(failure) && readDemoToken() !== null;
      setIdentity((current) => {
        if (!kept) return { ...signedOut, username: current.username, loginUrl: current.loginUrl };
        if (current.authenticated) return current;
        return { authenticated: true, canEdit: true, username: readDemoUser() ?? undefined };
      });
      setError(messageOf(failure, 'Unable to check your SSO session.'));
    } finally {
      setLoading(false);
    }
  }, []);

  // Once per page load: the demo token in session storage signs a reload in again.
  useEffect(() => {
    void refresh();
  }, [refresh]);

  const sudo = useCallback(async (username: string, password: string) => {
    const result = await postSudo(username, password);
    storeDemoToken(result.token);
    if (result.user?.username) storeDemoUser(result.user.username);
    setIdentity({ authenticated: true, canEdit: true, username: result.user?.username });
  }, []);

  // The tab signs out at once; the server is told to end the session, and a refused or failed
  // sign-out there leaves the tab signed out all the same.
  const signOut = useCallback(() => {
    const token = readDemoToken();
    clearDemoToken();
    setIdentity((current) => ({ ...signedOut, loginUrl: current.loginUrl }));
    if (token) postLogout(token).catch(() => undefined);
  }, []);

  const signIn = useCallback(() => redirectToSignIn(endpoints.signIn), []);

  const state = useMemo<AuthState>(
    () => ({ loading, ...identity, error, canSignIn, refresh, signIn, sudo, signOut }),
    [loading, identity, error, refresh, signIn, sudo, signOut],
  );
  return <AuthContext value={state}>{children}</AuthContext>;
}
