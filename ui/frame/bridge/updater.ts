// The updater service: check for a release and download and install it, with progress on a channel.
import { Channel, Resource, invoke } from "./core";

export interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string;
  body?: string;
  rawJson?: Record<string, unknown>;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export class Update extends Resource {
  readonly currentVersion: string;
  readonly version: string;
  readonly date?: string;
  readonly body?: string;

  constructor(meta: UpdateMetadata) {
    super(meta.rid);
    this.currentVersion = meta.currentVersion;
    this.version = meta.version;
    this.date = meta.date;
    this.body = meta.body;
  }

  /** Downloads and installs the update; progress arrives on `onEvent` in order. */
  downloadAndInstall(onEvent?: (progress: DownloadEvent) => void): Promise<void> {
    const channel = new Channel<DownloadEvent>((e) => onEvent?.(e));
    return invoke<void>("plugin:updater|download_and_install", { onEvent: channel, rid: this.rid });
  }
}

/** Asks the release server for a newer version; null when there is none. */
export async function check(): Promise<Update | null> {
  const meta = await invoke<UpdateMetadata | null>("plugin:updater|check");
  return meta ? new Update(meta) : null;
}
