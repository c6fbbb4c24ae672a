export { toast, useToast, dismissToast, type ToastHandle } from "./store";
export type { ToastProps, ToastVariant } from "./reducer";
