import { useCallback, useEffect, useState } from 'react';
import { readTheme, storeTheme, type Theme } from '../lib/storage';

/**
 * The page's theme: read when the shell mounts, then put on the root element and written back on
 * every mount and change, so that storage always ends up holding "dark" or "light".
 */
export function useTheme(): [Theme, () => void] {
  const [theme, setTheme] = useState<Theme>(readTheme);
  useEffect(() => {
    document.documentElement.setAttribute('data-theme', theme);
    storeTheme(theme);
  }, [theme]);
  const toggle = useCallback(() => setTheme((current) => (current === 'dark' ? 'light' : 'dark')), []);
  return [theme, toggle];
}
