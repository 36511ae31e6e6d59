<?php

declare(strict_types=1);

namespace Shop\Support;

trait HasTimestamps
{
    protected ?int $updatedAt = null;

    public function touch(): void
    {
        $this->updatedAt = time();
    }

    public function updatedAt(): ?int
    {
        return $this->updatedAt;
    }
}
