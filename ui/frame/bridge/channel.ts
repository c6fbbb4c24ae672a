// The UI side of a shell channel: numbered messages handed to the handler strictly in index order.

export type ChannelPayload<T> = { index: number; message: T } | { index: number; end: true };

/** Delivery state of one channel, independent of the bridge so it can be driven directly. */
export class ChannelOrder<T> {
  private next = 0;
  private readonly early = new Map<number, T>();
  private endIndex: number | null = null;
  private closed = false;

  constructor(
    private readonly deliver: (message: T) => void,
    private readonly onEnd: () => void,
  ) {}

  /** Feeds one payload from the shell; messages are delivered in index order, the end once all came. */
  receive(payload: ChannelPayload<T>): void {
    if (this.closed) return;
    if ("end" in payload) {
      this.endIndex = payload.index;
    } else if (payload.index === this.next) {
      this.deliverNext(payload.message);
      while (this.early.has(this.next)) {
        const message = this.early.get(this.next) as T;
        this.early.delete(this.next);
        this.deliverNext(message);
      }
    } else if (payload.index > this.next) {
      this.early.set(payload.index, payload.message);
    }
    if (this.endIndex !== null && this.next >= this.endIndex) {
      this.closed = true;
      this.onEnd();
    }
  }

  private deliverNext(message: T): void {
    this.next += 1;
    this.deliver(message);
  }
}
