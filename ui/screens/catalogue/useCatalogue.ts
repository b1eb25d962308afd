import { useState } from 'react';
import { useDebounced } from '../../shell';

/**
 * What a screen of saved rows (clients, items) keeps: the search as typed and
 * as matched (lower case, settled), the row in the form (null for a new one,
 * undefined when the form is closed) and the row waiting for a confirmed delete.
 */
export function useCatalogue<Row>() {
  const [search, setSearch] = useState('');
  const [editing, setEditing] = useState<Row | null | undefined>(undefined);
  const [deleting, setDeleting] = useState<Row | null>(null);
  const term = useDebounced(search.trim().toLowerCase(), 180);
  return { search, setSearch, term, editing, setEditing, deleting, setDeleting };
}
