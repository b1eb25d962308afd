/**
 * The data core's own failure: the message is shown to the user as it is, and
 * `field` names the input it concerns when there is one. Database failures are
 * never wrapped in it; they pass through with the host's text.
 */
export class AppError extends Error {
  readonly field?: string;

  constructor(message: string, field?: string) {
    super(message);
    this.name = 'AppError';
    if (field !== undefined) this.field = field;
  }
}
