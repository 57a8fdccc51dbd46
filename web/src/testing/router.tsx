// A data router in memory for component tests, as the application uses one: every path goes to
// `element`, which holds the routes under test.
import { render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { createMemoryRouter, RouterProvider } from 'react-router';

export function renderInRouter(element: ReactNode, initialEntries: string[] = ['/']) {
  const router = createMemoryRouter([{ path: '*', element }], { initialEntries });
  render(<RouterProvider router={router} />);
  return router;
}
