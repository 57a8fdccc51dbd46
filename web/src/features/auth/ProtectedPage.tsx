import { Link } from 'react-router';
import { useDocumentTitle } from '../../lib/useDocumentTitle';

/** What an owner session reaches; it makes no request and shows everyone the same. */
export function ProtectedPage() {
  useDocumentTitle();
  return (
    <div className="card protected-card">
      <p className="eyebrow">Owner session</p>
      <h1>Protected content</h1>
      <p>Your SSO proxy asserted the owner identity for this request.</p>
      <Link className="primary-button inline-button" to="/content">
        Browse content
      </Link>
    </div>
  );
}
