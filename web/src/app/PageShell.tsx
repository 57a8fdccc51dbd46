import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { Link } from 'react-router';
import { DemoUsersPanel } from '../features/auth/DemoUsersPanel';
import { SessionControls } from '../features/auth/SessionControls';
import { SudoTerminal } from '../features/auth/SudoTerminal';
import { fetchDemoUsers, type DemoUser } from '../lib/api';
import { useAuth } from '../lib/auth';
import { useTheme } from './useTheme';

/** The frame of every page: brand, sign-in controls, theme switch, demo panel and dialog. */
export function PageShell({ children }: { children: ReactNode }) {
  const [theme, toggleTheme] = useTheme();
  const { sudo, signOut, canEdit } = useAuth();
  const [demoUsers, setDemoUsers] = useState<DemoUser[]>([]);
  const [panelOpen, setPanelOpen] = useState(false);
  const [sudoOpen, setSudoOpen] = useState(false);
  const sessionButton = useRef<HTMLButtonElement>(null);
  // Set when the dialog closes or the session changes hands: the button that did it is gone (or
  // swapped for its partner), so the focus goes to whichever now stands in its place.
  const refocusSession = useRef(false);

  useEffect(() => {
    if (!refocusSession.current) return;
    refocusSession.current = false;
    sessionButton.current?.focus();
  });

  useEffect(() => {
    // No list (outside the demo profile, or no reply) simply means no demo controls.
    fetchDemoUsers().then(setDemoUsers, () => undefined);
  }, []);

  const login = useCallback(
    async (username: string, password: string) => {
      await sudo(username, password);
      refocusSession.current = true;
      setSudoOpen(false);
    },
    [sudo],
  );
  const closeSudo = useCallback(() => {
    refocusSession.current = true;
    setSudoOpen(false);
  }, []);
  const logout = useCallback(() => {
    refocusSession.current = true;
    signOut();
  }, [signOut]);
  const panelShown = panelOpen && demoUsers.length > 0;

  const other = theme === 'dark' ? 'light' : 'dark';
  return (
    <main className="shell">
      <header className="header">
        <Link to="/content" className="brand">
          <span className="brand-prompt">~/</span>
          {" Zadu's backlog"}
          <span className="brand-cursor">_</span>
          <small>linux · go · java · ideas</small>
        </Link>
        <div className="header-actions">
          {canEdit && (
            <Link to="/write" className="primary-button new-article-link">
              New article
            </Link>
          )}
          <SessionControls
            hasDemoUsers={demoUsers.length > 0}
            demoUsersShown={panelShown}
            onToggleDemoUsers={() => setPanelOpen((open) => !open)}
            onOpenSudo={() => setSudoOpen(true)}
            onSignOut={logout}
            sessionButton={sessionButton}
          />
          <button type="button" className="theme-button" aria-label={`Switch to ${other} theme`} onClick={toggleTheme}>
            {theme === 'dark' ? '☀ Light' : '☾ Dark'}
          </button>
        </div>
      </header>
      {panelShown && <DemoUsersPanel users={demoUsers} />}
      {sudoOpen && <SudoTerminal onLogin={login} onClose={closeSudo} />}
      {children}
    </main>
  );
}
