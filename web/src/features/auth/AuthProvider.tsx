import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { fetchSession, postSudo, redirectToSignIn } from '../../lib/api';
import { AuthContext, type AuthState } from '../../lib/auth';
import { endpoints } from '../../lib/config';
import { messageOf } from '../../lib/errors';
import { clearDemoToken, storeDemoToken } from '../../lib/storage';

interface Identity {
  authenticated: boolean;
  canEdit: boolean;
  username?: string;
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
            }
          : signedOut,
      );
    } catch (failure) {
      setIdentity((current) => ({ ...signedOut, username: current.username }));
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
    setIdentity({ authenticated: true, canEdit: true, username: result.user?.username });
  }, []);

  // The server keeps demo sessions until it stops; signing out only forgets the token here.
  const signOut = useCallback(() => {
    clearDemoToken();
    setIdentity(signedOut);
  }, []);

  const signIn = useCallback(() => redirectToSignIn(endpoints.signIn), []);

  const state = useMemo<AuthState>(
    () => ({ loading, ...identity, error, canSignIn, refresh, signIn, sudo, signOut }),
    [loading, identity, error, refresh, signIn, sudo, signOut],
  );
  return <AuthContext value={state}>{children}</AuthContext>;
}
