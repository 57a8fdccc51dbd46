import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { SudoTerminal } from './SudoTerminal';

function open(onLogin = vi.fn(async () => undefined)) {
  const onClose = vi.fn();
  // A control behind the dialog, where a Tab that escapes would land.
  render(
    <>
      <SudoTerminal onLogin={onLogin} onClose={onClose} />
      <button>behind</button>
    </>,
  );
  return { onLogin, onClose, user: userEvent.setup() };
}

describe('SudoTerminal', () => {
  it('is a modal dialog named by its title, with the user name focused', () => {
    const showModal = vi.spyOn(HTMLDialogElement.prototype, 'showModal');
    open();
    const dialog = screen.getByRole('dialog', { name: 'zadu@backlog: ~' });
    expect(dialog.tagName).toBe('DIALOG');
    expect(showModal).toHaveBeenCalledOnce();
    expect(screen.getByLabelText('Username')).toHaveFocus();
    expect(screen.getByLabelText('Password')).toHaveAttribute('type', 'password');
  });

  it('moves from user name to password on Enter and submits from the password, untrimmed', async () => {
    const { onLogin, user } = open();
    await user.type(screen.getByLabelText('Username'), ' zadu {Enter}');
    expect(screen.getByLabelText('Password')).toHaveFocus();
    expect(onLogin).not.toHaveBeenCalled();
    await user.keyboard(' secret{Enter}');
    expect(onLogin).toHaveBeenCalledExactlyOnceWith(' zadu ', ' secret');
  });

  it('sends empty fields as they are', async () => {
    const { onLogin, user } = open();
    await user.click(screen.getByLabelText('Password'));
    await user.keyboard('{Enter}');
    expect(onLogin).toHaveBeenCalledWith('', '');
  });

  it.each([
    ['the failure message', new Error('sudo: authentication failed'), 'sudo: authentication failed'],
    ['"sudo failed" for a failure without one', new Error(''), 'sudo failed'],
  ])('shows %s and keeps both fields', async (_name, failure, message) => {
    const onLogin = vi.fn().mockRejectedValueOnce(failure).mockResolvedValueOnce(undefined);
    const { user } = open(onLogin);
    await user.type(screen.getByLabelText('Username'), 'tux{Enter}wrong{Enter}');
    expect(await screen.findByText(message)).toHaveClass('terminal-error');
    expect(screen.getByLabelText('Username')).toHaveValue('tux');
    expect(screen.getByLabelText('Password')).toHaveValue('wrong');
    await user.keyboard('{Enter}');
    expect(screen.queryByText(message)).not.toBeInTheDocument();
  });

  it('closes from the close button, Escape, or a press that starts on the backdrop', async () => {
    const { onClose, user } = open();
    // The backdrop is the dialog element itself; the window's content is its form.
    const backdrop = screen.getByRole('dialog');
    fireEvent.mouseDown(backdrop.querySelector('form')!);
    fireEvent.mouseDown(screen.getByLabelText('Username'));
    fireEvent.mouseUp(backdrop);
    fireEvent.click(backdrop);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(backdrop);
    expect(onClose).toHaveBeenCalledTimes(1);
    await user.click(screen.getByRole('button', { name: 'Close sudo terminal' }));
    expect(onClose).toHaveBeenCalledTimes(2);
    // What the browser sends a modal dialog on Escape.
    const cancel = new Event('cancel', { cancelable: true });
    backdrop.dispatchEvent(cancel);
    expect(onClose).toHaveBeenCalledTimes(3);
    expect(cancel.defaultPrevented).toBe(true);
  });

  it('keeps Tab and Shift+Tab going round inside the dialog', async () => {
    const { user } = open();
    const close = screen.getByRole('button', { name: 'Close sudo terminal' });
    await user.tab();
    expect(screen.getByLabelText('Password')).toHaveFocus();
    await user.tab();
    expect(close).toHaveFocus();
    await user.tab({ shift: true });
    expect(screen.getByLabelText('Password')).toHaveFocus();
  });
});
