<?php

declare(strict_types=1);

namespace Shop\Order;

use Shop\Support\Logger;

abstract class PaymentStep
{
    abstract public function pay(Cart $cart): bool;
}

class Checkout extends PaymentStep
{
    private OrderStatus $status = OrderStatus::Open;

    public function __construct(private Logger $logger)
    {
    }

    public function pay(Cart $cart): bool
    {
        if ($cart->count() === 0) {
            $this->logger->log('Empty cart');
            return false;
        }
        try {
            $amount = $cart->total();
            $this->logger->log('Paid ' . $amount->format());
            $this->status = OrderStatus::Paid;
        } catch (\RuntimeException $e) {
            $this->logger->log($e->getMessage());
            return false;
        }
        return true;
    }

    public function status(): OrderStatus
    {
        return $this->status;
    }

    // Eleven arguments: more than the argument limit allows.
    public function shipTo(
        string $name,
        string $company,
        string $street,
        string $houseNumber,
        string $postalCode,
        string $city,
        string $region,
        string $country,
        string $phone,
        string $email,
        string $note
    ): string {
        $this->logger->log('Ship to ' . $name . ', ' . $company . ', ' . $note);
        return implode(', ', [$street, $houseNumber, $postalCode, $city, $region, $country, $phone, $email]);
    }
}
