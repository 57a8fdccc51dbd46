import type { ReactNode } from 'react';
import { Navigate, Route, Routes } from 'react-router';
import { ProtectedPage } from '../features/auth/ProtectedPage';
import { ContentDetailPage } from '../features/content/ContentDetailPage';
import { ContentListPage } from '../features/content/ContentListPage';
import { NewArticlePage } from '../features/content/NewArticlePage';
import { RevisionHistoryPage } from '../features/content/RevisionHistoryPage';
import { RevisionPage } from '../features/content/RevisionPage';
import { NotFoundPage } from './NotFoundPage';
import { PageShell } from './PageShell';
import { usePageScroll } from './usePageScroll';

// Each page gets a shell of its own, so a change of page resets the panel, the dialog and the
// demo-user list. The key makes React build a new shell rather than reuse the previous page's.
function page(name: string, content: ReactNode) {
  return <PageShell key={name}>{content}</PageShell>;
}

// Redirects replace the history entry, so that the back button does not return to the path
// that redirected.
const toList = <Navigate to="/content" replace />;

export function AppRoutes() {
  usePageScroll();
  return (
    <Routes>
      <Route path="/" element={toList} />
      <Route path="/protected" element={page('protected', <ProtectedPage />)} />
      <Route path="/test" element={page('protected', <ProtectedPage />)} />
      <Route path="/content" element={page('list', <ContentListPage />)} />
      <Route path="/content/:id" element={page('detail', <ContentDetailPage />)} />
      <Route path="/content/:id/history" element={page('history', <RevisionHistoryPage />)} />
      <Route path="/content/:id/history/:revision" element={page('revision', <RevisionPage />)} />
      {/* Outside /content/, where "new" would be taken for an article's slug. */}
      <Route path="/write" element={page('write', <NewArticlePage />)} />
      <Route path="*" element={page('not-found', <NotFoundPage />)} />
    </Routes>
  );
}
