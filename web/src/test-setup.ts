import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';

afterEach(() => {
  cleanup();
  sessionStorage.clear();
  localStorage.clear();
});

afterEach(() => {
  document.documentElement.removeAttribute('data-theme');
  window.history.replaceState({}, '', '/');
});

// jsdom lays nothing out and has no modal dialogs: scrolling does nothing, and a dialog opened
// as modal is simply open.
window.scrollTo = () => undefined;
HTMLDialogElement.prototype.showModal ??= function showModal(this: HTMLDialogElement) {
  this.setAttribute('open', '');
};
HTMLDialogElement.prototype.close ??= function close(this: HTMLDialogElement) {
  this.removeAttribute('open');
};
