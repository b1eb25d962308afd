export interface ClientAvatarProps {
  name: string;
  large?: boolean;
}

/** The round badge with the first character of a client's name. */
export function ClientAvatar({ name, large }: ClientAvatarProps) {
  // Array.from keeps a character outside the BMP whole.
  const first = (Array.from(name.trim())[0] ?? '?').toUpperCase();
  return (
    <div className={large ? 'client-avatar client-avatar-lg' : 'client-avatar'} aria-hidden="true">
      {first}
    </div>
  );
}
