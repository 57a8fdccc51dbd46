import { useAuth } from '../../lib/auth';

interface SessionControlsProps {
  /** The demo buttons exist only where the server lists demo accounts. */
  hasDemoUsers: boolean;
  onToggleDemoUsers(): void;
  onOpenSudo(): void;
}

/** The header's sign-in controls, which stand before the theme button. */
export function SessionControls({ hasDemoUsers, onToggleDemoUsers, onOpenSudo }: SessionControlsProps) {
  const auth = useAuth();
  const settled = !auth.loading;
  return (
    <>
      {settled && (
        <span className="mode-badge">
          {auth.authenticated ? `${auth.username || 'Owner'} · sudo` : 'Anonymous · read-only'}
        </span>
      )}
      <button type="button" className="theme-button" aria-label="Demo users" onClick={onToggleDemoUsers}>
        ?
      </button>
      {settled && hasDemoUsers && !auth.authenticated && (
        <button type="button" className="theme-button" onClick={onOpenSudo}>
          sudo
        </button>
      )}
      {settled && hasDemoUsers && auth.authenticated && (
        <button type="button" className="theme-button" onClick={auth.signOut}>
          logout
        </button>
      )}
      {settled && !auth.authenticated && auth.canSignIn && (
        <button type="button" className="google-button session-button" onClick={auth.signIn}>
          <span aria-hidden="true">G</span> Sign in with Google
        </button>
      )}
    </>
  );
}
