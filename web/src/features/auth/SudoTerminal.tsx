import { useEffect, useRef, useState, type FormEvent, type KeyboardEvent, type MouseEvent } from 'react';
import { messageOf } from '../../lib/errors';

interface SudoTerminalProps {
  onLogin(username: string, password: string): Promise<void>;
  onClose(): void;
}

/**
 * The demo sign-in dialog, modal: the page behind it is inert until it closes. The close button,
 * Escape or a press on the backdrop closes it; the shell decides where the focus goes then.
 */
export function SudoTerminal({ onLogin, onClose }: SudoTerminalProps) {
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState('');
  const dialog = useRef<HTMLDialogElement>(null);
  const usernameField = useRef<HTMLInputElement>(null);
  const passwordField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const element = dialog.current;
    element?.showModal();
    usernameField.current?.focus();
    return () => element?.close();
  }, []);

  // The backdrop is drawn by the dialog element itself; a press inside the window lands on its form.
  const closeFromBackdrop = (event: MouseEvent<HTMLDialogElement>) => {
    if (event.target === event.currentTarget) onClose();
  };

  // The browser would let Tab leave the last control for its own interface: go round instead.
  const keepFocusInside = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== 'Tab') return;
    const controls = Array.from(event.currentTarget.querySelectorAll<HTMLElement>('button, input'));
    const edge = event.shiftKey ? controls[0] : controls[controls.length - 1];
    if (document.activeElement !== edge) return;
    event.preventDefault();
    (event.shiftKey ? controls[controls.length - 1] : controls[0]).focus();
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

  const submitOnEnter = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    event.currentTarget.form?.requestSubmit();
  };

  return (
    <dialog
      ref={dialog}
      className="terminal-window"
      aria-labelledby="sudo-title"
      onMouseDown={closeFromBackdrop}
      onKeyDown={keepFocusInside}
      onCancel={(event) => {
        // Escape: the shell owns whether the dialog is open, so it closes it.
        event.preventDefault();
        onClose();
      }}
    >
      <form onSubmit={submit}>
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
              ref={usernameField}
              aria-label="Username"
              placeholder="user"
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
    </dialog>
  );
}
