export * from './errors';
export * from './money';
export * from './dates';
export * from './text';
export * from './types';
export * from './schema';
