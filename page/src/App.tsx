export function App() {
  return (
    <div class="shell">
      <div class="centered muted">Loading…</div>
    </div>
  );
}
