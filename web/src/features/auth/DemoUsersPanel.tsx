import type { DemoUser } from '../../lib/api';

/** The demo accounts a visitor may try with the sudo terminal. */
export function DemoUsersPanel({ users }: { users: readonly DemoUser[] }) {
  return (
    <aside id="demo-users" className="card terminal-panel" aria-label="Demo users">
      <strong>sudo users</strong>
      {users.map((user) => (
        <p key={user.username}>
          <code>sudo {user.username}</code> · {user.name}
        </p>
      ))}
    </aside>
  );
}
