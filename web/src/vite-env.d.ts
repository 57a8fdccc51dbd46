/// <reference types="vite/client" />

// Build settings, read from the environment when the script is built.
interface ImportMetaEnv {
  /** Text put in front of every API path; empty means the page's own origin. */
  readonly VITE_API_BASE?: string;
  /** Where redirect sign-in sends the browser; empty turns redirect sign-in off. */
  readonly VITE_SIGN_IN_URL?: string;
}
