import type { SqlStatement, StatementSequence } from '../platform/types';

/**
 * The statements as a sequence that makes each one only when it is read, and
 * counts how many it has made: a batch that reads the whole sequence before
 * sending its first part shows it in `made()`.
 */
export function madeStatements(statements: readonly SqlStatement[]): {
  sequence: StatementSequence;
  made: () => number;
} {
  let made = 0;
  const sequence: StatementSequence = {
    length: statements.length,
    *[Symbol.iterator]() {
      for (const statement of statements) {
        made++;
        yield { ...statement };
      }
    },
  };
  return { sequence, made: () => made };
}
