import { useRef, useState, type FormEvent, type KeyboardEvent, type MouseEvent } from 'react';
import { messageOf } from '../../lib/errors';

interface SudoTerminalProps {
  onLogin(username: string, password: string): Promise<void>;
  onClose(): void;
}

/** The demo sign-in dialog. Only the close button or a press on the backdrop closes it. */
export function SudoTerminal({ onLogin, onClose }: SudoTerminalProps) {
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState('');
  const passwordField = useRef<HTMLInputElement>(null);

  // A press that starts inside the window and ends on the backdrop must not close the dialog.
  const closeFromBackdrop = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget) onClose();
  };

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    setError('');
    try {
      await onLogin(username, password);
    } catch (failure) {
      setError(messageOf(failure, 'sudo failed'));
    }
  };

  const nextField = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    passwordField.current?.focus();
  };

  // With two text fields and no submit button the browser does not submit on Enter by itself.
  const submitOnEnter = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    event.currentTarget.form?.requestSubmit();
  };

  return (
    <div className="terminal-backdrop" role="presentation" onMouseDown={closeFromBackdrop}>
      <form
        className="terminal-window"
        role="dialog"
        aria-modal="true"
        aria-labelledby="sudo-title"
        onSubmit={submit}
      >
        <div className="terminal-titlebar">
          <span id="sudo-title">zadu@backlog: ~</span>
          <button type="button" className="terminal-close" aria-label="Close sudo terminal" onClick={onClose}>
            ×
          </button>
        </div>
        <div className="terminal-body">
          <label>
            <span className="terminal-prompt">$</span>
            {' sudo '}
            <input
              aria-label="Username"
              placeholder="user"
              autoFocus
              value={username}
              onChange={(event) => setUsername(event.target.value)}
              onKeyDown={nextField}
            />
          </label>
          <label>
            <span className="terminal-prompt">$</span>
            {' password: '}
            <input
              ref={passwordField}
              type="password"
              aria-label="Password"
              value={password}
              onChange={(event) => setPassword(event.target.value)}
              onKeyDown={submitOnEnter}
            />
          </label>
          {error && <p className="terminal-error">{error}</p>}
        </div>
      </form>
    </div>
  );
}
