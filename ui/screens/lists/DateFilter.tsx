export interface DateFilterProps {
  /** The caption on screen ("From", "To"). */
  caption: string;
  /** The accessible name; it begins with the caption. */
  name: string;
  value: string;
  onChange: (value: string) => void;
}

/** A date bound of a list filter with its caption in view, since an empty date box shows only "mm/dd/yyyy". */
export function DateFilter({ caption, name, value, onChange }: DateFilterProps) {
  return (
    <label className="list-date-field">
      <span className="list-date-caption">{caption}</span>
      <input
        className="input list-date"
        type="date"
        aria-label={name}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </label>
  );
}
