import type { Ref } from 'react';
import { signInAddress } from '../../lib/api';
import { useAuth } from '../../lib/auth';

interface SessionControlsProps {
  /** The demo buttons exist only where the server lists demo accounts. */
  hasDemoUsers: boolean;
  /** Whether the demo-users panel is showing, for the "?" button's expanded state. */
  demoUsersShown: boolean;
  onToggleDemoUsers(): void;
  onOpenSudo(): void;
  onSignOut(): void;
  /** Put on whichever of "sudo" and "logout" shows: they take turns in one place. */
  sessionButton: Ref<HTMLButtonElement>;
}

/** The header's sign-in controls, which stand before the theme button. */
export function SessionControls(props: SessionControlsProps) {
  const auth = useAuth();
  const settled = !auth.loading;
  return (
    <>
      {settled && (
        <span className="mode-badge">
          {auth.authenticated ? `${auth.username || 'Owner'} · sudo` : 'Anonymous · read-only'}
        </span>
      )}
      {props.hasDemoUsers && (
        <button
          type="button"
          className="theme-button"
          aria-label="Demo users"
          aria-expanded={props.demoUsersShown}
          aria-controls={props.demoUsersShown ? 'demo-users' : undefined}
          onClick={props.onToggleDemoUsers}
        >
          ?
        </button>
      )}
      {settled && props.hasDemoUsers && !auth.authenticated && (
        <button ref={props.sessionButton} type="button" className="theme-button" onClick={props.onOpenSudo}>
          sudo
        </button>
      )}
      {settled && props.hasDemoUsers && auth.authenticated && (
        <button ref={props.sessionButton} type="button" className="theme-button" onClick={props.onSignOut}>
          logout
        </button>
      )}
      {settled && !auth.authenticated && auth.loginUrl && (
        <a className="theme-button session-button" href={signInAddress(auth.loginUrl)}>
          Sign in
        </a>
      )}
      {settled && !auth.authenticated && auth.canSignIn && (
        <button type="button" className="google-button session-button" onClick={auth.signIn}>
          <span aria-hidden="true">G</span> Sign in with Google
        </button>
      )}
    </>
  );
}
