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
