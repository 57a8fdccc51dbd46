import { diffWords } from '../../lib/wordDiff';

/**
 * `shown` marked word by word against `current`: text only in `shown` underlined, text only in
 * `current` struck through, each also named for screen readers, so colour is never the only cue.
 */
export function DiffText({ current, shown }: { current: string; shown: string }) {
  return (
    <>
      {diffWords(current, shown).map((part, index) => {
        if (part.kind === 'same') return <span key={index}>{part.text}</span>;
        if (part.kind === 'added') {
          return (
            <ins key={index}>
              <span className="visually-hidden">[only in this version: </span>
              {part.text}
              <span className="visually-hidden">]</span>
            </ins>
          );
        }
        return (
          <del key={index}>
            <span className="visually-hidden">[only in the current version: </span>
            {part.text}
            <span className="visually-hidden">]</span>
          </del>
        );
      })}
    </>
  );
}
