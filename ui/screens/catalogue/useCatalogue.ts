import { useState } from 'react';
import { useDebounced } from '../../shell';

/**
 * What a screen of saved rows (clients, items) keeps: the search as typed and
 * as matched (lower case, settled), the row in the form (null for a new one,
 * undefined when the form is closed) and the listed row waiting for a
 * confirmed delete (a list may read less of a row than its form needs).
 */
export function useCatalogue<Row, Listed = Row>() {
  const [search, setSearch] = useState('');
  const [editing, setEditing] = useState<Row | null | undefined>(undefined);
  const [deleting, setDeleting] = useState<Listed | null>(null);
  const term = useDebounced(search.trim().toLowerCase(), 180);
  return { search, setSearch, term, editing, setEditing, deleting, setDeleting };
}
