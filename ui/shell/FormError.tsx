export interface FormErrorProps {
  text: string;
}

/** The red box over a form; announced when it appears. */
export function FormError({ text }: FormErrorProps) {
  if (!text) return null;
  return (
    <div className="form-error" role="alert">
      {text}
    </div>
  );
}
