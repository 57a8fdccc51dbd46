/// <reference types="vitest/config" />
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

// The executable embeds index.html, one script, one style sheet and the site icon (copied from
// public/), so the build keeps everything in a single chunk and emits nothing else.
export default defineConfig({
  plugins: [react()],
  publicDir: 'public',
  // During development the page comes from Vite on port 5173 and the API from a local server.
  server: { port: 5173, proxy: { '/api': 'http://localhost:8080' } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
    modulePreload: false,
    assetsInlineLimit: 0,
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./src/test-setup.ts'],
    restoreMocks: true,
    unstubGlobals: true,
    unstubEnvs: true,
  },
});
