<?php

declare(strict_types=1);

namespace Shop\Order;

enum OrderStatus
{
    case Open;
    case Paid;
    case Shipped;

    public function isFinal(): bool
    {
        return $this === self::Shipped;
    }
}
