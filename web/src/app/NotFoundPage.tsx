import { Link } from 'react-router';
import { useDocumentTitle } from '../lib/useDocumentTitle';

/** What the server answers with 404 for: a path that is none of the application's pages. */
export function NotFoundPage() {
  useDocumentTitle('Page not found');
  return (
    <div className="card">
      <h1>Page not found</h1>
      <p>There is no page at this address.</p>
      <Link className="card-link" to="/content">
        Back to content
      </Link>
    </div>
  );
}
