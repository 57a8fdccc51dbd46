import { createBrowserRouter, RouterProvider } from 'react-router';
import { AuthProvider } from '../features/auth/AuthProvider';
import { ListPlacesProvider } from '../features/content/ListPlaces';
import { AppRoutes } from './AppRoutes';

// A data router on the browser's history: it is what lets a page with unsaved typing ask before
// the reader leaves it. One catch-all route hands every path to the route table.
const router = createBrowserRouter([
  {
    path: '*',
    element: (
      <AuthProvider>
        <ListPlacesProvider>
          <AppRoutes />
        </ListPlacesProvider>
      </AuthProvider>
    ),
  },
]);

/** The router, the authentication state and the list's places for the whole page load, and the routes. */
export function App() {
  return <RouterProvider router={router} />;
}
