// The shell's public face for screens. `Layout` is imported from ./Layout
// directly so that it travels with the lazily loaded screens.
export { useApp, AppContext } from './session';
export type { AppSession } from './session';
export { navigate, useRoute, parseRoute, pathSegments } from './route';
export type { Route } from './route';
export { showToast, errorMessage } from './toast';
export type { ToastKind } from './toast';
export { useTheme } from './theme';
export type { Theme } from './theme';
export { rememberUser } from './storage';
export { Field } from './Field';
export type { FieldProps } from './Field';
export { Modal } from './Modal';
export type { ModalProps } from './Modal';
export { ConfirmDialog } from './ConfirmDialog';
export type { ConfirmDialogProps } from './ConfirmDialog';
export { StatusBadge, badgeKind } from './StatusBadge';
export { EmptyState } from './EmptyState';
export type { EmptyStateProps } from './EmptyState';
export { LoadingSpinner } from './LoadingSpinner';
export { LoadFailure } from './LoadFailure';
export type { LoadFailureProps } from './LoadFailure';
export { Icon, ICON_NAMES } from './Icon';
export type { IconProps } from './Icon';
export { AppLogo } from './AppLogo';
export { useDebounced } from './useDebounced';
export { useCombobox } from './useCombobox';
export type { ComboboxSettings } from './useCombobox';
