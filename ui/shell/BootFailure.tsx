export interface BootFailureProps {
  message: string;
}

export function BootFailure({ message }: BootFailureProps) {
  return (
    <div className="boot-failure" role="alert">
      <h1>Could not open the database</h1>
      <p>{message}</p>
    </div>
  );
}
