import type { ReactNode } from 'react';
import { EmptyState, LoadingSpinner } from '../../shell';
import { SearchBox } from '../lists/SearchBox';

export interface CatalogueCardProps {
  /** What the rows are, in the plural: "clients", "items". */
  noun: string;
  search: string;
  onSearch: (value: string) => void;
  /** False until the first load arrives: a spinner until then. */
  loaded: boolean;
  /** How many rows the search leaves. */
  shownCount: number;
  /** Shown when there is nothing at all yet, not even before a search. */
  empty: ReactNode;
  /** The table of the rows shown. */
  children: ReactNode;
}

/** The card of a screen of saved rows: the search box over the table, a spinner, or why it is empty. */
export function CatalogueCard(props: CatalogueCardProps) {
  const { noun, search, onSearch } = props;
  return (
    <div className="card">
      <div className="toolbar">
        <SearchBox
          value={search}
          placeholder={`Search ${noun}…`}
          label={`Search ${noun}`}
          onChange={onSearch}
        />
      </div>
      {catalogueBody(props)}
    </div>
  );
}

function catalogueBody({ noun, search, loaded, shownCount, empty, children }: CatalogueCardProps) {
  if (!loaded) return <LoadingSpinner />;
  if (shownCount > 0) return children;
  return search ? <EmptyState icon="search" title={`No ${noun} match`} /> : empty;
}
