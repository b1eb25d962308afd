import { Icon } from '../../shell';

export interface SearchBoxProps {
  value: string;
  placeholder: string;
  /** What a screen reader calls the box. */
  label?: string;
  onChange: (value: string) => void;
}

export function SearchBox({ value, placeholder, label = 'Search', onChange }: SearchBoxProps) {
  return (
    <div className="search">
      <Icon name="search" size={16} />
      <input
        className="input"
        type="search"
        aria-label={label}
        placeholder={placeholder}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </div>
  );
}
